/*
 * Supplies the camera kind of plug-in with its export table and kind record, which both accessors
 * hand out by reference. Loading and unloading are left to the PlugIn base.
 */
#include "QCA_PlugIn.h"

namespace {

const PlugInExport kQCAExports[] = {
    {"QCA_Init", 1},
    {"QCA_Free", 0},
    {"QCA_GetPlugInInfo", 2},
    {"QCA_ShowPlugInDialog", 0},
    {"QCA_GetError", 0},
    {"QCA_Connect", 3},
    {"QCA_Disconnect", 4},
    {"QCA_GetDirInfo", 5},
    {"QCA_FreeDirInfo", 6},
    {"QCA_FreeFileInfo", 7},
    {"QCA_GetFileInfo", 8},
    {"QCA_GetFile", 9},
    {"QCA_GetFileStart", 0},
    {"QCA_GetFileStep", 0},
    {"QCA_GetFileStop", 0},
    {"QCA_DeleteFile", 0},
    {"QCA_TakePicture", 0},
    {"QCA_TakePictureConfig", 0},
    {"QCA_Help", 0},
    {"QCA_ErrorHandler", 0},
};

// The record keeps a pointer to the table, which is valid for the whole run because both are
// static.
const PlugInKindInfo kQCAKind = {"QCA_", PLUGIN_KIND_CAMERA, u"QCA", kQCAExports,
                                 int(sizeof(kQCAExports) / sizeof(kQCAExports[0])), -7, -2, 100};

}  // namespace

QCA_PlugIn::QCA_PlugIn(CPlugInManager* manager) : PlugIn(manager) {}

// Unload comes before FreeInfo, and both run while the object is still a QCA_PlugIn for virtual
// dispatch.
QCA_PlugIn::~QCA_PlugIn() {
  Unload();
  FreeInfo();
}

const PlugInKindInfo& QCA_PlugIn::GetKind() const { return kQCAKind; }
const PlugInKindInfo& QCA_PlugIn::GetKindInfo() { return kQCAKind; }
