#pragma once
// The stored forms of the treatment's elements and parts as bytes, written from the layouts of the
// stored treatment (not from the code): the builders of the byte fixtures. Each builder holds the
// fields of its element in their stored order, with the values of a new element, and gives the
// newest form.

#include "TreatmentRecordTest.h"

#include <initializer_list>
#include <string>
#include <vector>

using Texts = std::vector<std::string>;

// The null record.
inline Bytes Null() { return {0x01}; }

// An element list: int32 count, then the records.
inline Bytes List(std::initializer_list<Bytes> records = {})
{
    Bytes b = I32(int32_t(records.size()));
    for (const Bytes& record : records)
        b.insert(b.end(), record.begin(), record.end());
    return b;
}

// Archive strings one after the other.
inline Bytes Strs(std::initializer_list<std::string> texts)
{
    Bytes b;
    for (const std::string& text : texts) {
        const Bytes s = Str(text);
        b.insert(b.end(), s.begin(), s.end());
    }
    return b;
}

// A string list: 16-bit count, then the strings.
inline Bytes TextList(const Texts& texts)
{
    Bytes b = I16(int(texts.size()));
    for (const std::string& text : texts) {
        const Bytes s = Str(text);
        b.insert(b.end(), s.begin(), s.end());
    }
    return b;
}

// The bankruptcy rules' body: three texts, a reserved word, three texts, a reserved word, the
// wait text.
inline Bytes RulesBody(const Texts& texts, int word1 = 0, int word2 = 0)
{
    return Concat({Strs({texts[0], texts[1], texts[2]}), I16(word1),
                   Strs({texts[3], texts[4], texts[5]}), I16(word2), Str(texts[6])});
}

// The box part that every box record begins with.
struct CBoxPartBytes {
    std::string name{};
    int hasframe = 1;
    int cutleft = 0;
    int cutright = 0;
    int cuttop = 0;
    int cutbottom = 0;
    std::string left{}, right{}, width{}, top{}, bottom{}, height{};
    std::string displaycondition{};
    Bytes triggers = List();

    Bytes Get() const
    {
        return Concat({Str(name), I16(hasframe), I16(cutleft), I16(cutright), I16(cuttop),
                       I16(cutbottom), Strs({left, right, width, top, bottom, height}),
                       Str(displaycondition), triggers});
    }
};

// An item record.
struct CItemBytes {
    std::string label{}, variable{};
    int input = 0;
    int showdefault = 0;
    int emptyallowed = 0;
    std::string min{}, max{}, format{}, defaultvalue{}, eventtime{};
    Bytes layoutValue = Null();
    std::string layoutText{};
    double reals[4] = {0.0, 0.0, 0.0, 0.0};
    int layoutKind = 1;
    int layoutValueType = 0;
    Bytes optionValues = List();
    Texts optionValueTexts{}, optionLabels{};
    Bytes checkers = List();
    Bytes programs = List();

    Bytes Get() const
    {
        return Concat({Strs({label, variable}),
                       I16(input),
                       I16(showdefault),
                       I16(emptyallowed),
                       Strs({min, max, format, defaultvalue, eventtime}),
                       I32(-1),
                       I32(-1),
                       I32(-1),
                       I32(-1),
                       layoutValue,
                       Str(layoutText),
                       F64(reals[0]),
                       F64(reals[1]),
                       F64(reals[2]),
                       F64(reals[3]),
                       I32(layoutKind),
                       I32(layoutValueType),
                       optionValues,
                       TextList(optionValueTexts),
                       TextList(optionLabels),
                       checkers,
                       programs});
    }
    Bytes Record() const { return ::Record("EEXInfoItem", Get()); }
};

// A button record.
struct CButtonBytes {
    int norecordmadeorselected = 0;
    std::string name = "OK";
    Bytes checkers = List();
    Bytes programs = List();
    int clearinputafterok = 0;
    int terminatestage = 0;
    int donotterminatestage = 0;
    int specialbuttoncolor = 0;
    int buttoncolor = 0;
    std::string eventtime{};

    Bytes Record() const
    {
        return ::Record(
            "EEXContractButton",
            Concat({I32(norecordmadeorselected), Str(name), checkers, programs,
                    I16(clearinputafterok), I16(terminatestage), I16(donotterminatestage),
                    I16(specialbuttoncolor), I32(buttoncolor), I32(0), Str(""), Str(eventtime)}));
    }
};

// A program record: table, owner variable, condition, program text.
inline Bytes ProgramRecord(const std::string& table, const std::string& ownervariable,
                           const std::string& condition, const std::string& text)
{
    return Record("EEXProgram", Strs({table, ownervariable, condition, text}));
}

// A checker record: a reserved text, the condition, the reserved int32, the message and the
// two captions.
inline Bytes CheckerRecord(const std::string& condition, int flag, const std::string& message,
                           const std::string& yes, const std::string& no)
{
    return Record("EEXChecker",
                  Concat({Str(""), Str(condition), I32(flag), Strs({message, yes, no})}));
}

// A table declaration record.
inline Bytes DeclarationRecord(const std::string& name, int lifetime, int execute,
                               const std::string& uses, int standard, int removable)
{
    return Record("EEXDatabaseInfo", Concat({Str(name), I16(lifetime), I16(execute), Str(uses),
                                             I16(standard), I16(removable)}));
}

// A screen body: usesbg, the two alert flags, the boxes and the checkers.
inline Bytes ScreenBody(const Bytes& boxes, const Bytes& checkers = List(), int usesbg = 1,
                        int withalertscreen = 0, int noalertscreen = 0)
{
    return Concat({I16(usesbg), I16(withalertscreen), I16(noalertscreen), boxes, checkers});
}

// A stage record.
struct CStageBytes {
    std::string name = "Stage";
    Bytes programs = List();
    Bytes connectors = List();
    std::string timeout = "30";
    int startwaitforall = 1;
    std::string startcondition{};
    int singleentry = 0;
    int singleentrycontinuation = 0;
    int timeouttype = 0;
    Bytes activeScreen = ScreenBody(List());
    Bytes waitingScreen = ScreenBody(List());

    Bytes Record() const
    {
        return ::Record("EEXStage",
                        Concat({Str(name), programs, connectors, Str(timeout), I16(startwaitforall),
                                Str(startcondition), I16(singleentry), I16(singleentrycontinuation),
                                I32(timeouttype), activeScreen, waitingScreen}));
    }
};
