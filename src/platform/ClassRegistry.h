#pragma once
// The process-wide map from class name to runtime class record. It is filled by one explicit
// call at start-up, before any other thread exists, and only read afterwards; tests may reset it.

#include <map>
#include <string>
#include <vector>

struct CRuntimeClass;

class CClassRegistry {
public:
    // Registers under the record's class name; a second registration replaces the entry.
    void Register(const CRuntimeClass* cls);
    // The record registered under exactly this name (case-sensitive), or null.
    const CRuntimeClass* Lookup(const std::string& name) const;
    size_t Size() const { return m_classes.size(); }
    // The registered names, in byte order.
    std::vector<std::string> Names() const;
    void Reset() { m_classes.clear(); }

private:
    std::map<std::string, const CRuntimeClass*> m_classes;
};

CClassRegistry& ClassRegistry();
