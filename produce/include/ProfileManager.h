// The produce profile library and the records of one output format's choices.
//
// Library, in the program folder:
//   Profiles/<100|125|150|200>/index.xml   the output types and their formats, per display scale
//   Profiles/<DefID of a type>            one profile file per type: per format its file extension
//                                          and the value lists of eight parameters
// Both are XML under Envelope/Body/SendRequestResponse/SendRequestResult; at every level the first
// element of the wanted name is taken.
//   index:   ProfileLib/Category{LangID, Icon, DefID}/ProfileID{ProfID, LangID, Icon, Appearance}
//   profile: <ProfID>/Parameter{FileExt}/Videoparam/{VideoCodec, VideoBitrate, VideoFramRate, Size}
//            and AudioParam/{AudioCodec, AudioChannels, AudioBitrate, AudioSampleRate}, each with
//            DefID (1-based preset) and Value (the values joined by commas, nothing trimmed).
// Icons and appearance pictures are relative to the program folder, DefID to the Profiles folder;
// '\' and '/' both separate. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "AfxString.h"

// The choices of one parameter: the value in use, the preset, and the values in file order.
// A list the reader fills holds at least one value.
struct ProduceChoiceList {
  int32_t nCurrent = 0;
  int32_t nDefault = 0;
  std::vector<CString> values;

  // The current value, or an empty text when the current index is outside the list.
  CString GetCurrentValue() const;
};

// One format's file extension (also its container name, without a dot) and its eight lists.
struct ProduceParameterChoices {
  CString strName;  // reserved: every load leaves it empty
  CString strFileExt;
  ProduceChoiceList audioCodec;
  ProduceChoiceList audioChannels;
  ProduceChoiceList audioBitrate;
  ProduceChoiceList audioSampleRate;
  ProduceChoiceList videoCodec;
  ProduceChoiceList videoBitrate;
  ProduceChoiceList videoFrameRate;
  ProduceChoiceList frameSize;
};

// Each of the eight lists becomes one empty value with current and default index 0.
void ResetParameterChoices(ProduceParameterChoices& choices);

struct _xmlDoc;
struct _xmlNode;

class CProfileManager {
 public:
  // The library of the program folder (the executable's, or the context's AppProfileProgramFolder).
  explicit CProfileManager(void* owner = nullptr);
  virtual ~CProfileManager();
  CProfileManager(const CProfileManager&) = delete;
  CProfileManager& operator=(const CProfileManager&) = delete;

  // Parses the index of the display's scale folder; true when it parsed and has a root element.
  bool LoadIndex();
  // Type identifiers (LangID) and icon paths, in Category order; Categories without LangID are
  // left out. Always true.
  bool GetOutputTypes(std::vector<CString>& typeIds, std::vector<CString>& icons) const;
  // DefID of the first Category with that LangID and a DefID; empty when there is none.
  CString GetProfileFile(const CString& typeId) const;
  // LangID, ProfID, Icon and Appearance of the formats of the first Category with that LangID.
  bool GetFormats(const CString& typeId, std::vector<CString>& keys, std::vector<CString>& elements,
                  std::vector<CString>& icons, std::vector<CString>& appearances) const;
  // Reads one format's extension and lists. False when the file does not parse (the lists then
  // keep what they held, the extension is empty).
  bool LoadFormat(const CString& elementName, const CString& profileFile, ProduceParameterChoices& choices);
  // Fills list from the siblings named name, starting at first (see the README for the rules).
  static void ReadChoiceList(_xmlNode* first, const char* name, ProduceChoiceList& list);

  const CString& GetProgramFolder() const { return m_strProgramFolder; }
  const CString& GetProfilesFolder() const { return m_strProfilesFolder; }
  // "100", "125", "150" or "200" for a DPI step.
  static CString ScaleFolderFor(int dpiStep);

 private:
  _xmlNode* FindCategory(const CString& typeId, bool needsDefId) const;

  _xmlDoc* m_pIndex = nullptr;
  _xmlNode* m_pProfileLib = nullptr;
  CString m_strProgramFolder;
  CString m_strProfilesFolder;
};
