/*
 * Returns the constant of the neighbouring header, calling no other function.
 */
#include "loner/loner.h"
#include "detail.h"
int LonerValue() {
    return kLonerDetail;
}
