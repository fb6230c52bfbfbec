#pragma once

// "rolutility2.so", the new-order settings library, loaded by name from the program folder.
// The settings live in "User/newordersetdefj.ini" beside the program, section
// [NEWORDERSET_ORDER], 32 keys.

#include <cstdint>

#include "qb/export.h"

namespace pal {
class CWnd;
}

// The modal settings dialog over `parent` (may be null) for an order form of kind `type`:
// 1 when the user saved the settings, 0 when the dialog was cancelled.
QB_EXPORT_C std::uint8_t INVOKE_NEWORDERSETTING_DLG(int type, pal::CWnd* parent);
// Makes sure that the settings file holds all 32 keys: the missing ones get their defaults
// (the file and its folder are made when missing). `index` names the key the caller reads next.
QB_EXPORT_C void INVOKE_CREATE_NEWORDERSETDATA(int index);
