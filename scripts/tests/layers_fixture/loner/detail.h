/*
 * Keeps the number behind LonerValue out of its public header.
 */
#pragma once
constexpr int kLonerDetail = 3;
