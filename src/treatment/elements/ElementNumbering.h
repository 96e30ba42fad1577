#pragma once
// Numbering of a treatment's tree. Every element of a treatment gets an id, 0, 1, 2, ..., in one
// fixed pre-order walk that starts at the background, and the background's element-by-id list
// holds each numbered element at the index of its id. Client messages name boxes, buttons,
// checkers, programs and plot elements by these ids and the clients number the same tree
// themselves, so the walk order is part of the wire protocol. Each class's order is written out
// in its AssignIds (ElementNumbering.cpp); it is not the tree order (a stage numbers its
// connectors before its programs).
//
// Never numbered (they keep -1): the background itself, its table declarations, and the
// checkers and programs of an item.

#include <cstdint>

class EEXScreen;
class EEXStageTreeItemArray;
class EEXStageTreeItemRefArray;

// Numbers a background's tree from 0: the background programs, the connectors, the active
// screen, the waiting screen and the stages, each with its children. The element-by-id list is
// emptied first, so that afterwards it names exactly the elements of this tree. Returns the
// number of ids given.
int32_t NumberBackground(EEXStageTreeItemRefArray& index, EEXStageTreeItemArray& programs,
                         EEXStageTreeItemArray& connectors, EEXScreen& activeScreen,
                         EEXScreen& waitingScreen, EEXStageTreeItemArray& stages);
