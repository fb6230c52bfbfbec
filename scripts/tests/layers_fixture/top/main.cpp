/*
 * Exits with 0 only while MidValue gives 2, so a changed BaseValue shows up as exit code 1.
 */
#include <vector>

#include "mid/mid.h"
int main() {
    return std::vector<int>{MidValue()}.front() == 2 ? 0 : 1;
}
