#pragma once
// Every field of an element as (name, text) pairs, children included under their list's name and
// index ("boxes[0].m_name"), so that tests compare whole elements: defaults against the
// treatment model's tables, copies against their sources.

#include <map>
#include <string>

class EEXObject;

using CElementFields = std::map<std::string, std::string>;

CElementFields DescribeElement(const EEXObject& element);
