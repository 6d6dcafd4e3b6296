// The older flat develop settings: sliders in percent ("ExposureCompensationAmount",
// "HighlightRecovery", ...), tone curves as control points in a curve editor's pixels
// ("RGBNodesX%d" over "CurveControlWidth"), and a crop as the four corners of a possibly rotated
// rectangle ("Point0_X" ...).
#pragma once

class CDevelopParams;
class CEITCCXMLParser;
struct DevelopGroupMask;

// Resets params with RAW defaults and maps the parsed text onto it. 0 when the text holds no
// "ExposureCompensationAmount" (params are reset all the same), else 1. Of the mask only the
// ColorProfile flag may change (cleared for an unknown colour space). Node counts are held to the
// curves' room; a curve editor size of 0 or less leaves that curve as it was.
int ReadLegacyDevelopSettings(const CEITCCXMLParser& parser, CDevelopParams& params, DevelopGroupMask& mask);

// corners: P0 x, P0 y, P2 x, P2 y, P4 x, P4 y, P6 x, P6 y in fractions of the image, y upwards
// from the bottom, in order around the rectangle. Gives the straighten angle in degrees and the
// crop in fractions of the straightened image (y downwards). Corners that form no rectangle give
// angle 0 and their bounding box. Always 1.
int ConvertLegacyCrop(const double corners[8], double& angle, double& left, double& top, double& right,
                      double& bottom);
