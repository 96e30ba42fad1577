#pragma once
// The pieces that the labels and descriptions of the elements share (ElementLabels.cpp and the
// plot elements' plots/PlotLabels.cpp): fixed literal pieces around the stored texts, nothing
// evaluated, trimmed or translated.

#include <string>

// kind + " \"" + text + "\"".
inline std::string Quoted(const char* kind, const std::string& text)
{
    return std::string(kind) + " \"" + text + "\"";
}

// name + ": " when the name is set.
inline std::string NamePrefix(const std::string& name) { return name.empty() ? name : name + ": "; }

// A condition in brackets when it is set: "( c ) ".
inline std::string ConditionPart(const std::string& condition)
{
    return condition.empty() ? condition : "( " + condition + " ) ";
}
