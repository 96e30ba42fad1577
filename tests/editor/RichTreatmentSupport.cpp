// The rich treatment of the text form tests and its helpers, shared with the tree tests.
#include "treatment/elements/ElementFields.cpp"
#include "treatment/params/TreatmentTextSupport.cpp"
