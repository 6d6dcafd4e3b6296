// CProjectLoadProgress: what the project load thread hands the loading document: a step report
// (context, text, percent) and a completion call (context). Either function may be null.
#pragma once

#include "windows.h"

struct CProjectLoadProgress {
  void (*complete)(void* context) = nullptr;
  void (*report)(void* context, LPCWSTR text, int percent) = nullptr;
  void* context = nullptr;

  void Report(LPCWSTR text, int percent) const {
    if (report) report(context, text, percent);
  }
};
