/*
 * Keeps one process-wide host pointer, null until installed, never owned.
 */
#include "editor/ElementEditHost.h"

namespace {
IElementEditHost* g_host = nullptr;
}

IElementEditHost* GetElementEditHost() { return g_host; }

void SetElementEditHost(IElementEditHost* host) { g_host = host; }
