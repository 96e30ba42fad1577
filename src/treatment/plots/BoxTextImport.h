#pragma once
// Reading the boxes of the treatment text: the box keywords, and the children lists that take
// boxes. They are here rather than beside the box classes in elements/ since one of the
// keywords, "plotbox", makes a plot box, which lies above elements/; the members that read a
// screen's, a container box's and a slide's children are therefore in BoxTextImport.cpp.

#include <memory>
#include <string>

class EEXWindow;

// A new box for a box keyword of the text: "headerbox" and "headerzone", "standardbox",
// "historybox", "helpbox", "containerbox", "gridbox", "calculatorbox" and "calulatorbox",
// "messagebox", "makecontractbox", "plotbox", "selectcontractbox" (a contract list box with the
// list layout), "editcontractbox" (one with the horizontal table layout), "slideshow",
// "multimediabox" and "chatterbox"; null for any other word.
std::unique_ptr<EEXWindow> CreateBoxByKeyword(const std::string& keyword);
