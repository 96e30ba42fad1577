#pragma once
// Texts and paths at the boundary between the program and Qt. Texts inside the program are
// Windows-1252 and become Unicode only here; paths are the file system's bytes and travel
// through Qt's file name encoding unchanged.

#include <QString>

#include <string>

QString ToQString(const std::string& text);
std::string FromQString(const QString& text);
// Multi-line texts: inside the program a line ends with CR LF, in a Qt text control with LF.
QString LinesToQString(const std::string& text);
std::string LinesFromQString(const QString& text);
QString PathToQString(const std::string& path);
std::string PathFromQString(const QString& path);
