/*
 * Converts through Unicode in both directions: Windows-1252 by way of UTF-8 into a QString, and
 * back by way of UTF-16. The line and path variants build on Qt's replace and file name coding.
 */
#include "ui/QtText.h"

#include "platform/Encoding.h"

#include <QFile>

QString ToQString(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

std::string FromQString(const QString& text) { return Utf16ToCp1252(text.toStdU16String()); }

QString LinesToQString(const std::string& text)
{
    QString result = ToQString(text);
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

std::string LinesFromQString(const QString& text)
{
    // A copy, because replace works in place.
    QString lines = text;
    // Expects bare LF: a CR LF already in the text would become CR CR LF.
    lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return FromQString(lines);
}

QString PathToQString(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathFromQString(const QString& path) { return QFile::encodeName(path).toStdString(); }
