/*
 * Declares a value that moves along with PartA's, one higher.
 */
#pragma once
int PartB();
