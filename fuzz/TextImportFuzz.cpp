// Fuzz target: the text import of treatments and questionnaires. The bytes are an import file;
// it is read as an element importer reads it (keywords, blocks, option lines, quoted texts and
// program blocks), and every program block and expression value is parsed as the import does.

#include "FuzzTarget.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/front/CalcParser.h"
#include "calc/lang/statements/CalcProgram.h"
#include "core/ExportFile.h"
#include "core/ImportFile.h"
#include "core/Message.h"
#include "platform/Exceptions.h"

#include <fstream>
#include <iterator>
#include <memory>

namespace {
// Reads the file until it ends or reports an error; the option's name picks the reader of its
// value, as the element importers pick it by the option they know.
void ReadAll(EEXImportFile& in)
{
    for (int step = 0; step < 100000; ++step) {
        std::string word;
        if (!in.ReadWord(word))
            return;
        if (word == "{" || word == "}")
            continue;
        const char kind = word.empty() ? ' ' : word[0];
        bool ok = true;
        std::string text;
        switch (kind) {
        case 'b': { bool value; ok = in.ReadBoolean(word, value); break; }
        case 'i': { int value; ok = in.ReadInteger(word, value); break; }
        case 'r': { double value; ok = in.ReadReal(word, value); break; }
        case 'w': ok = in.ReadWordItem(word, text); break;
        case 's': ok = in.ReadString(word, text); break;
        case 'q': ok = in.ReadQuotedString(text); break;
        case 'u': ok = in.ReadUntil(';', text); break;
        case 'n': { int value; ok = in.ReadIntegerWord(value); break; }
        case 'o': ok = in.ReadOpenBrace(); break;
        case 'c': ok = in.ReadCloseBrace(); break;
        case 'e':
            ok = in.ReadExpression(word, text);
            if (ok && !text.empty())
                ParseExpression(text);
            break;
        case 'p':
            ok = in.ReadProgram(text);
            if (ok)
                ParseProgram(text);
            break;
        default: ok = in.SkipSemicolon(); break;
        }
        if (!ok && in.HasError())
            return;
    }
}
} // namespace

void VxFuzzSeeds(std::vector<std::string>& seeds)
{
    const std::string path = vxfuzz::ScratchDirectory() + "/seed.txt";
    {
        EEXExportFile out("Treatment", path);
        out.WriteKeyword("stage");
        out.WriteQuotedWord("Stage \"1\"");
        out.OpenBlock();
        out.WriteBoolean("bshow", true);
        out.WriteInteger("inumber", -12);
        out.WriteReal("rvalue", 1e20);
        out.WriteString("stitle", "a \"quoted\"\ttext");
        out.WriteText("sabout", "line one\nline two");
        out.WriteExpression("econdition", "x > 2 & s == \"a\"");
        out.WriteKeyword("program");
        out.WriteProgram(vxfuzz::kRichProgram);
        out.CloseBlock();
        out.Close();
    }
    seeds.push_back(vxfuzz::ReadWholeFile(path));
    vxfuzz::ClearScratchDirectory();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vxfuzz::CQuietRun run;
    const std::string path = vxfuzz::WriteScratchFile("import.txt", data, size);
    try {
        EEXImportFile in(path);
        ReadAll(in);
    } catch (const CFileException&) {
    }
    return 0;
}
