#pragma once
// Shared helpers of the settings tests: fixture files, the factory passwords every
// test process installs, and comparison of XML elements attribute by attribute.

#include "osIMemento.h"
#include "osProgramSettingsTable.h"

#include <functional>
#include <QString>
#include <string>

namespace zcsettings {

// The factory passwords installed for every test (from a test installation file).
inline const char* const kFactoryL2 = "4821";
inline const char* const kFactoryL3 = "7395";
inline const char* const kFactoryL4 = "60318274";

QString DataFile(const QString& name);

// The value of one program setting as text, for comparisons and failure messages.
std::string SettingValueText(const TProgramSettingDescriptor& d, const TProgramSettings& s);

// The memento of a document parsed from text (fails the test when it does not parse).
IMementoPtr Parse(const QString& xml);
// An element text of program settings under a "zelvane_cnc" root.
IMementoPtr ParseSettings(const QString& programSettingsXml);
// The whole document of a memento as text.
QString DocumentText(const IMementoPtr& memento);

// Compares the element named `path` (slash-separated from the root) of two documents:
// element names, attribute names, their order and (unescaped) values, recursively.
// `skip` may excuse an attribute (element path, name) from the value comparison.
// Answers an empty text when equal, else the first difference.
std::string CompareElements(const QString& expectedXml, const QString& actualXml, const std::string& path,
                            const std::function<bool(const std::string&, const std::string&)>& skip = {});

} // namespace zcsettings
