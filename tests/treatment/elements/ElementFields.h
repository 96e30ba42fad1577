#pragma once
// Every field of an element as (name, text) pairs, children included under their list's name and
// index ("boxes[0].m_name"), so that tests compare whole elements: defaults against the
// treatment model's tables, copies against their sources.

#include <map>
#include <memory>
#include <string>

class EEXInfoItem;
class EEXObject;

using CElementFields = std::map<std::string, std::string>;

CElementFields DescribeElement(const EEXObject& element);

// An item with every field set, a layout value, options, a checker and a program, with the id 7:
// the item that the tests of copies and of stored forms start from.
std::unique_ptr<EEXInfoItem> FullItem();
