// A module without the screen factory export.

#include "qb/export.h"

QB_EXPORT_C int empty_module_Answer() {
    return 42;
}
