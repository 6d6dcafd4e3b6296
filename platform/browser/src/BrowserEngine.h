// The entry points of the browser engine module (orvane_browser_webkit.so beside this library),
// which holds everything that needs WebKitGTK. The library loads it on the first control made or
// asked for, so a program that never shows a web page never loads WebKit or GTK.
#pragma once

#include "ExDisp.h"
#include "objbase.h"

extern "C" {
// Makes a control and gives its interface riid (the class creator of "Shell.Explorer").
HRESULT BrowserEngineCreate(REFIID riid, void** ppv);
// Whether a control can show pages here (GTK has opened the display).
BOOL BrowserEngineAvailable();
}
