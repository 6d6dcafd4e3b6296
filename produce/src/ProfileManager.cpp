/*
 * Reads output types, formats and their parameter lists from XML files with libxml2. LoadIndex
 * comes first: it keeps the parsed index in m_pIndex, and m_pProfileLib points into that tree, so
 * both live and end together. A type id from GetOutputTypes leads to its formats through
 * GetFormats and to its profile file through GetProfileFile. LoadFormat then parses that file for
 * a single call, copies the values into the caller's choices and frees the document.
 */
#include "ProfileManager.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <unistd.h>

#include <string>

#include "DpiScale.h"
#include "ProduceServices.h"
#include "Utf.h"

namespace {

CString FromUtf8(const xmlChar* text) {
  if (text == nullptr) return CString();
  std::u16string wide = Utf8ToUtf16(reinterpret_cast<const char*>(text));
  return CString(wide.c_str(), static_cast<int>(wide.size()));
}

std::string ToUtf8(const CString& text) {
  return Utf16ToUtf8(std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
}

// The attribute's text, empty when absent; present tells whether it was there.
CString Attribute(xmlNode* node, const char* name, bool* present = nullptr) {
  // xmlGetProp returns a copy that must be released with xmlFree, and null for a missing
  // attribute. An attribute that is there but empty also yields empty text, so only present tells
  // the two apart.
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (present != nullptr) *present = value != nullptr;
  CString text = FromUtf8(value);
  xmlFree(value);
  return text;
}

bool IsElement(xmlNode* node, const char* name) {
  // Sibling lists also hold text nodes, such as the white space between elements, hence the type
  // test.
  return node != nullptr && node->type == XML_ELEMENT_NODE &&
         xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// The first element of that name among node and its following siblings.
xmlNode* FirstNamed(xmlNode* node, const char* name) {
  for (; node != nullptr; node = node->next)
    if (IsElement(node, name)) return node;
  return nullptr;
}

// Passes a null parent on as null, so lookups can be chained and tested once at the end.
xmlNode* FirstChildNamed(xmlNode* parent, const char* name) {
  return parent != nullptr ? FirstNamed(parent->children, name) : nullptr;
}

// Envelope/Body/SendRequestResponse/SendRequestResult from the document's root level.
xmlNode* ResultElement(xmlDoc* document) {
  xmlNode* envelope = FirstNamed(xmlDocGetRootElement(document), "Envelope");
  xmlNode* body = FirstChildNamed(envelope, "Body");
  xmlNode* response = FirstChildNamed(body, "SendRequestResponse");
  return FirstChildNamed(response, "SendRequestResult");
}

// The caller owns the result and must call xmlFreeDoc. In recovery mode a damaged file can still
// give a document, even one without a root element, so callers test the root too.
xmlDoc* ParseFile(const CString& path) {
  const std::string file = ToUtf8(path);
  // A missing file fails here, before the parser would warn about it.
  if (access(file.c_str(), R_OK) != 0) return nullptr;
  // Recoverable faults are repaired and not reported (XML_PARSE_RECOVER | XML_PARSE_NOERROR).
  return xmlReadFile(file.c_str(), "UTF-8", XML_PARSE_RECOVER | XML_PARSE_NOERROR);
}

CString WithSlashes(CString path) {
  path.Replace(u'\\', u'/');
  return path;
}

void OneEmptyValue(ProduceChoiceList& list) {
  list.values.assign(1, CString());
  list.nCurrent = 0;
  list.nDefault = 0;
}

}  // namespace

CString ProduceChoiceList::GetCurrentValue() const {
  // An index of -1, meaning no choice, gives an empty text, as does an index past the end.
  if (nCurrent < 0 || nCurrent >= static_cast<int32_t>(values.size())) return CString();
  return values[static_cast<size_t>(nCurrent)];
}

void ResetParameterChoices(ProduceParameterChoices& choices) {
  for (ProduceChoiceList* list : {&choices.audioCodec, &choices.audioChannels, &choices.audioBitrate,
                                  &choices.audioSampleRate, &choices.videoCodec, &choices.videoBitrate,
                                  &choices.videoFrameRate, &choices.frameSize})
    OneEmptyValue(*list);
}

// The second folder is built from the first member, so m_strProgramFolder must stay declared
// before m_strProfilesFolder in the class.
CProfileManager::CProfileManager(void*)
    : m_strProgramFolder(GetProduceProgramFolder()), m_strProfilesFolder(m_strProgramFolder + u"/Profiles/") {}

CProfileManager::~CProfileManager() {
  if (m_pIndex != nullptr) xmlFreeDoc(m_pIndex);
}

// Rounds down to the nearest folder: 143 gives 125, 144 gives 150, and a value below 120 gives
// 100.
CString CProfileManager::ScaleFolderFor(int dpiStep) {
  if (dpiStep >= 192) return u"200";
  if (dpiStep >= 144) return u"150";
  if (dpiStep >= 120) return u"125";
  return u"100";
}

bool CProfileManager::LoadIndex() {
  // Frees the old tree before reading, so after a failed reload there is no index at all. The
  // element pointer is cleared with it because it would point into freed memory.
  if (m_pIndex != nullptr) {
    xmlFreeDoc(m_pIndex);
    m_pIndex = nullptr;
    m_pProfileLib = nullptr;
  }
  xmlDoc* document = ParseFile(m_strProfilesFolder + ScaleFolderFor(CDpiScale::GetDpiStep()) + u"/index.xml");
  if (document == nullptr) return false;
  if (xmlDocGetRootElement(document) == nullptr) {
    xmlFreeDoc(document);
    return false;
  }
  m_pIndex = document;
  // May be null when the expected elements are missing. That still counts as loaded, and the lists
  // then come back empty.
  m_pProfileLib = FirstChildNamed(ResultElement(document), "ProfileLib");
  return true;
}

bool CProfileManager::GetOutputTypes(std::vector<CString>& typeIds, std::vector<CString>& icons) const {
  typeIds.clear();
  icons.clear();
  if (m_pProfileLib == nullptr) return true;
  for (xmlNode* category = FirstChildNamed(m_pProfileLib, "Category"); category != nullptr;
       category = FirstNamed(category->next, "Category")) {
    bool hasId = false;
    CString id = Attribute(category, "LangID", &hasId);
    // An entry without LangID is left out of both lists, while a missing icon adds an empty text,
    // so the two stay the same length.
    if (!hasId) continue;
    typeIds.push_back(id);
    icons.push_back(Attribute(category, "Icon"));
  }
  return true;
}

_xmlNode* CProfileManager::FindCategory(const CString& typeId, bool needsDefId) const {
  if (m_pProfileLib == nullptr) return nullptr;
  for (xmlNode* category = FirstChildNamed(m_pProfileLib, "Category"); category != nullptr;
       category = FirstNamed(category->next, "Category")) {
    bool hasId = false, hasDefId = false;
    CString id = Attribute(category, "LangID", &hasId);
    Attribute(category, "DefID", &hasDefId);
    // With needsDefId set, a category that has the right id but no DefID is passed over, and a
    // later one with the same id can still match.
    if (hasId && id == typeId && (!needsDefId || hasDefId)) return category;
  }
  return nullptr;
}

CString CProfileManager::GetProfileFile(const CString& typeId) const {
  xmlNode* category = FindCategory(typeId, true);
  // On a category DefID is text used as a path below the profiles folder; in ReadChoiceList the
  // attribute of that name is a number.
  return category != nullptr ? Attribute(category, "DefID") : CString();
}

bool CProfileManager::GetFormats(const CString& typeId, std::vector<CString>& keys, std::vector<CString>& elements,
                                 std::vector<CString>& icons, std::vector<CString>& appearances) const {
  keys.clear();
  elements.clear();
  icons.clear();
  appearances.clear();
  xmlNode* category = FindCategory(typeId, false);
  if (category == nullptr) return true;
  for (xmlNode* format = FirstChildNamed(category, "ProfileID"); format != nullptr;
       format = FirstNamed(format->next, "ProfileID")) {
    // A missing attribute adds an empty text and not a gap, so index i means the same format in
    // all four lists.
    keys.push_back(Attribute(format, "LangID"));
    elements.push_back(Attribute(format, "ProfID"));
    icons.push_back(Attribute(format, "Icon"));
    appearances.push_back(Attribute(format, "Appearance"));
  }
  return true;
}

void CProfileManager::ReadChoiceList(_xmlNode* first, const char* name, ProduceChoiceList& list) {
  list.values.clear();
  int defaultIndex = list.nDefault;
  CString valueText;
  bool anyValue = false;
  // Elements of the same name don't add up: the last Value and the last DefID win, and they may
  // come from different elements.
  for (xmlNode* node = FirstNamed(first, name); node != nullptr; node = FirstNamed(node->next, name)) {
    bool hasDefId = false, hasValue = false;
    CString defId = Attribute(node, "DefID", &hasDefId);
    if (hasDefId) {
      // Numbered from 1; INT_MIN would overflow, and is out of the list anyway.
      const int number = _wtoi(defId.GetString());
      defaultIndex = number > 0 ? number - 1 : -1;
    }
    CString value = Attribute(node, "Value", &hasValue);
    if (hasValue) {
      anyValue = true;
      valueText = value;
    }
  }
  if (anyValue) {
    int start = 0;
    // Runs one step past the text so that its end closes the last value like a comma.
    // 1280x720,1920x1080 gives two values, and with DefID 2 the second, index 1, is current.
    // Nothing is trimmed, and A,,B gives three values with an empty one between.
    for (int i = 0; i <= valueText.GetLength(); ++i) {
      if (i == valueText.GetLength() || valueText[i] == u',') {
        list.values.push_back(valueText.Mid(start, i - start));
        start = i + 1;
      }
    }
  } else {
    list.values.push_back(CString());
  }
  // Without any DefID the earlier preset stays, bounded like a read one.
  if (defaultIndex < 0 || defaultIndex >= static_cast<int>(list.values.size())) defaultIndex = 0;
  list.nDefault = defaultIndex;
  list.nCurrent = defaultIndex;
}

bool CProfileManager::LoadFormat(const CString& elementName, const CString& profileFile,
                                 ProduceParameterChoices& choices) {
  choices.strName.Empty();
  choices.strFileExt.Empty();
  // If the file can't be read, the name and extension are already empty but the parameter lists
  // keep their former values.
  xmlDoc* document = ParseFile(m_strProfilesFolder + WithSlashes(profileFile));
  if (document == nullptr) return false;
  if (xmlDocGetRootElement(document) == nullptr) {
    xmlFreeDoc(document);
    return false;
  }
  const std::string element = ToUtf8(elementName);
  // The format is an element whose own name is the ProfID text. If it isn't found, the nulls run
  // through the lookups below, each list ends with one empty value, and the result is still true.
  xmlNode* format = FirstChildNamed(ResultElement(document), element.c_str());
  xmlNode* parameter = FirstChildNamed(format, "Parameter");
  if (parameter != nullptr) choices.strFileExt = Attribute(parameter, "FileExt");
  xmlNode* set = parameter != nullptr ? parameter->children : nullptr;

  // Without a Videoparam each video list is read from nothing: one empty value.
  xmlNode* video = FirstNamed(set, "Videoparam");
  xmlNode* videoFirst = video != nullptr ? video->children : nullptr;
  ReadChoiceList(videoFirst, "VideoCodec", choices.videoCodec);
  ReadChoiceList(videoFirst, "VideoBitrate", choices.videoBitrate);
  // Element names are compared exactly, including case, so these strings must stay spelled as the
  // profile files have them.
  ReadChoiceList(videoFirst, "VideoFramRate", choices.videoFrameRate);
  ReadChoiceList(videoFirst, "Size", choices.frameSize);
  xmlNode* audio = FirstNamed(set, "AudioParam");
  if (audio != nullptr && audio->children != nullptr) {
    ReadChoiceList(audio->children, "AudioCodec", choices.audioCodec);
    ReadChoiceList(audio->children, "AudioChannels", choices.audioChannels);
    ReadChoiceList(audio->children, "AudioBitrate", choices.audioBitrate);
    ReadChoiceList(audio->children, "AudioSampleRate", choices.audioSampleRate);
  } else {
    for (ProduceChoiceList* list :
         {&choices.audioCodec, &choices.audioChannels, &choices.audioBitrate, &choices.audioSampleRate})
      OneEmptyValue(*list);
  }
  // The choices hold copies of the texts, so no node is needed after this.
  xmlFreeDoc(document);
  return true;
}
