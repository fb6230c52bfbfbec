/*
 * Lets PartB call PartA without knowing its number.
 */
#pragma once
int PartA();
