/*
 * Declares a function whose result, 3, comes from a private constant.
 */
#pragma once
int LonerValue();
