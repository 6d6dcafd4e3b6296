// Feeds arbitrary bytes, one character each, to the three develop settings text readers: the
// settings keys (and through them the typed reader, the older flat keys and the stroke lists),
// the typed reader's value kinds over every key the text names, and the airbrush stroke form.
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AirbrushInstructions.h"
#include "DevelopGroupMask.h"
#include "DevelopParams.h"
#include "DevelopSettings.h"
#include "EITCCXMLParser.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The older key set resets with RAW defaults, which read the registry: a scratch one.
  setenv("ORVANE_REGISTRY", (FuzzScratchFolder() + "/registry.sqlite").c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(data, data + size);
  for (char16_t& c : text)
    if (c == 0)
      c = u' ';

  CDevelopParams params;
  DevelopGroupMask mask;
  ReadDevelopSettings(CString(text.c_str()), params, mask);
  params.HasEditedTuningBrushStrokes();
  params.HasActiveTuningList();
  CDevelopParams copy(params);
  copy.IsEqual(params);

  CEITCCXMLParser parser;
  if (parser.Parse(text.c_str())) {
    const CXMLElement* parameters = CEITCCXMLParser::FindParameters(&parser);
    for (size_t i = 0; parameters && i < parameters->GetChildCount() && i < 64; ++i) {
      const CXMLElement* value = parameters->GetChild(i);
      for (size_t a = 0; a < value->GetAttributeCount(); ++a) {
        LPCWSTR key = value->GetAttributeAt(a)->GetValue();
        int32_t number = 0, count = 0;
        double real = 0;
        int32_t ints[4];
        double doubles[4];
        float floats[4];
        WCHAR buffer[8];
        CEITCCXMLParser::ReadInt(&parser, key, number);
        CEITCCXMLParser::ReadFloat(&parser, key, real);
        CEITCCXMLParser::ReadString(&parser, key, buffer, 8);
        delete[] CEITCCXMLParser::ReadStringCopy(&parser, key);
        CEITCCXMLParser::ReadIntArray(&parser, key, ints, 4, count);
        CEITCCXMLParser::ReadFloatArray(&parser, key, doubles, 4, count);
        CEITCCXMLParser::ReadFloatingPointArray(&parser, key, floats, 4, count);
      }
    }
  }

  CAirbrushInstructions stroke;
  if (stroke.Deserialize(CString(text.c_str()))) {
    CAirbrushInstructions again;
    again.Deserialize(stroke.Serialize());
  }
  return 0;
}
