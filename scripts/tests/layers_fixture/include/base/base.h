/*
 * Declares the number that MidValue calls for and adds to.
 */
#pragma once
int BaseValue();
