// The rich treatment of the text form tests and its helpers, shared with the tree tests.
#include "treatment/ElementFields.cpp"
#include "treatment/TreatmentTextSupport.cpp"
