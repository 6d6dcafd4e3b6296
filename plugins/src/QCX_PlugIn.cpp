/*
 * Supplies the command kind of plug-in with its export names and a shared kind record, leaving the
 * loading work to the PlugIn base.
 */
#include "QCX_PlugIn.h"

namespace {

const PlugInExport kQCXExports[] = {
    {"QCX_Init", 1},
    {"QCX_Free", 0},
    {"QCX_GetPlugInInfo", 2},
    {"QCX_ShowPlugInDialog", 0},
    {"QCX_InvokeCommand", 3},
    {"QCX_Help", 0},
    {"QCX_ErrorHandler", 0},
};

const PlugInKindInfo kQCXKind = {"QCX_", PLUGIN_KIND_COMMAND, u"QCX", kQCXExports,
                                 int(sizeof(kQCXExports) / sizeof(kQCXExports[0])), -11, -4, 100};

}  // namespace

QCX_PlugIn::QCX_PlugIn(CPlugInManager* manager) : PlugIn(manager) {}

// Called here rather than left to the base destructor, where overrides of this class are out of
// reach.
QCX_PlugIn::~QCX_PlugIn() {
  Unload();
  FreeInfo();
}

const PlugInKindInfo& QCX_PlugIn::GetKind() const { return kQCXKind; }
const PlugInKindInfo& QCX_PlugIn::GetKindInfo() { return kQCXKind; }
