/*
 * Declares the value, one above BaseValue, that main checks.
 */
#pragma once
int MidValue();
