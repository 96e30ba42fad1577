#pragma once
// Where a text of the language names a table: the identifier in front of the "." of a table
// designation (market.sum(Price), market.do { ... }, market.new { ... }). The language's own
// scanner reads the text, so names inside string literals and comments and variables of the
// same name are not references.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One reference: its first byte in the text and its length.
struct CTableReference {
    size_t offset;
    size_t length;
};

// The references to the table of exactly that name (case-sensitive), in text order; the scan
// stops where the scanner finds a character it cannot read.
std::vector<CTableReference> FindTableReferences(std::string_view text, const std::string& name);
