/*
 * Supplies the pane kind of plug-in with its export names and the kind record that both accessors
 * return, on top of the PlugIn base.
 */
#include "QPN_PlugIn.h"

namespace {

const PlugInExport kQPNExports[] = {
    {"QPN_Init", 1},
    {"QPN_Free", 0},
    {"QPN_GetPlugInInfo", 2},
    {"QPN_StartPane", 3},
    {"QPN_PreTranslateMessage", 0},
    {"QPN_ShowPlugInDialog", 0},
    {"QPN_Help", 0},
    {"QPN_ErrorHandler", 0},
};

const PlugInKindInfo kQPNKind = {"QPN_", PLUGIN_KIND_PANE, u"QPN", kQPNExports,
                                 int(sizeof(kQPNExports) / sizeof(kQPNExports[0])), -6, -4, 100};

}  // namespace

QPN_PlugIn::QPN_PlugIn(CPlugInManager* manager) : PlugIn(manager) {}

// Unloads first, then frees the info, while this class's overrides can still be reached.
QPN_PlugIn::~QPN_PlugIn() {
  Unload();
  FreeInfo();
}

const PlugInKindInfo& QPN_PlugIn::GetKind() const { return kQPNKind; }
const PlugInKindInfo& QPN_PlugIn::GetKindInfo() { return kQPNKind; }
