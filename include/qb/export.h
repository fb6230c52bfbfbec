#pragma once

// Marks a name that a library exports; everything else stays hidden.
#define QB_EXPORT __attribute__((visibility("default")))
// For exports that are looked up by name (dlsym) and keep the C calling convention.
#define QB_EXPORT_C extern "C" __attribute__((visibility("default")))
