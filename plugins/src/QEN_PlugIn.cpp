/*
 * Describes encoder plug-ins to the PlugIn base through an export table and one kind record
 * returned by both accessors. Each object also keeps the showAll value given at construction,
 * which the other plug-in kinds do not take.
 */
#include "QEN_PlugIn.h"

namespace {

// QEN_ImageEncode and QEN_ImageEncodeW share the number 4, whereas the other W names carry 0 like
// their plain forms.
const PlugInExport kQENExports[] = {
    {"QEN_Init", 1},
    {"QEN_Free", 0},
    {"QEN_GetPlugInInfo", 2},
    {"QEN_ShowPlugInDialog", 0},
    {"QEN_GetError", 0},
    {"QEN_GetDefaultEncodeParams", 0},
    {"QEN_ShowEncodeParamsDialog", 0},
    {"QEN_GetValidPixelFormats", 3},
    {"QEN_ImageEncode", 4},
    {"QEN_ImageEncodeW", 4},
    {"QEN_ImageEncodeToBuffer", 0},
    {"QEN_ImageEncodeToBufferW", 0},
    {"QEN_ImageEncodeStart", 0},
    {"QEN_ImageEncodeStartW", 0},
    {"QEN_ImageEncodePage", 0},
    {"QEN_ImageEncodePageW", 0},
    {"QEN_ImageEncodeFinish", 0},
    {"QEN_SetMetadataList", 0},
    {"QEN_SetMetadataListW", 0},
    {"QEN_GetSupportedMetadata", 0},
    {"QEN_GetNativelySupportedMetadata", 0},
    {"QEN_Help", 0},
    {"QEN_ErrorHandler", 0},
    {"QEN_SetEncodingInfo", 0},
    {"QEN_SetAudio", 0},
    {"QEN_SetColorProfile", 0},
    {"QEN_SetMetadata", 0},
};

const PlugInKindInfo kQENKind = {"QEN_", PLUGIN_KIND_ENCODER, u"QEN", kQENExports,
                                 int(sizeof(kQENExports) / sizeof(kQENExports[0])), -12, -4, 100};

}  // namespace

QEN_PlugIn::QEN_PlugIn(CPlugInManager* manager, int32_t showAll) : PlugIn(manager), m_showAll(showAll) {}

// Both calls belong in this destructor: once the base destructor runs, virtual calls no longer
// resolve to QEN_PlugIn.
QEN_PlugIn::~QEN_PlugIn() {
  Unload();
  FreeInfo();
}

const PlugInKindInfo& QEN_PlugIn::GetKind() const { return kQENKind; }
const PlugInKindInfo& QEN_PlugIn::GetKindInfo() { return kQENKind; }
