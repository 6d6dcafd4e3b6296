/*
 * Describes archive plug-ins to the PlugIn base through a table of export names and one constant
 * kind record that points at it. Both accessors return that same record, and the destructor drives
 * the base's clean-up.
 */
#include "QAR_PlugIn.h"

namespace {

// A W name has its own number here: QAR_OpenArchive carries 3 while QAR_OpenArchiveW carries 0.
const PlugInExport kQARExports[] = {
    {"QAR_Init", 1},
    {"QAR_Free", 0},
    {"QAR_GetPlugInInfo", 2},
    {"QAR_ShowPlugInDialog", 0},
    {"QAR_GetError", 0},
    {"QAR_OpenArchive", 3},
    {"QAR_OpenArchiveW", 0},
    {"QAR_CloseArchive", 4},
    {"QAR_CloseArchiveW", 0},
    {"QAR_GetArchiveInfo", 5},
    {"QAR_GetArchiveInfoW", 0},
    {"QAR_FileDecode", 6},
    {"QAR_FileDecodeW", 0},
    {"QAR_FileDecodeStart", 0},
    {"QAR_FileDecodeStartW", 0},
    {"QAR_FileDecodeStep", 0},
    {"QAR_FileDecodeStepW", 0},
    {"QAR_FileDecodeStop", 0},
    {"QAR_FileDecodeStopW", 0},
    {"QAR_CreateArchive", 0},
    {"QAR_CreateArchiveW", 0},
    {"QAR_AddFiles", 0},
    {"QAR_AddFilesW", 0},
    {"QAR_RenameFiles", 0},
    {"QAR_RenameFilesW", 0},
    {"QAR_DeleteFiles", 0},
    {"QAR_DeleteFilesW", 0},
    {"QAR_GetDefaultAddParams", 0},
    {"QAR_ShowAddParamsDialog", 0},
    {"QAR_Help", 0},
    {"QAR_ErrorHandler", 0},
};

// The row count comes from the array size, so adding an export needs no second edit.
const PlugInKindInfo kQARKind = {"QAR_", PLUGIN_KIND_ARCHIVE, u"QAR", kQARExports,
                                 int(sizeof(kQARExports) / sizeof(kQARExports[0])), -12, -7, 100};

}  // namespace

QAR_PlugIn::QAR_PlugIn(CPlugInManager* manager) : PlugIn(manager) {}

// Clean-up runs here because virtual calls made from a base destructor would no longer reach this
// class's overrides.
QAR_PlugIn::~QAR_PlugIn() {
  Unload();
  FreeInfo();
}

const PlugInKindInfo& QAR_PlugIn::GetKind() const { return kQARKind; }
const PlugInKindInfo& QAR_PlugIn::GetKindInfo() { return kQARKind; }
