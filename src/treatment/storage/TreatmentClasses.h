#pragma once

// Registers the persistent classes of the treatment model that may be read by name (called once
// at start-up, after RegisterCalcClasses, and by tests after they reset the registry).
void RegisterTreatmentClasses();
