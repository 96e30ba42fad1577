#pragma once
// What a subject is paid, as the payment files show it: the "MoneyEarned" of its record in the
// session table "clients" (record index = client index), rounded up to a multiple of 0.10.
//
// The rounding looks through the noise of binary fractions: an amount that lies within a few
// units of the last place of a multiple of the step counts as that multiple, so 3 x 0.1 (stored
// as 0.30000000000000004) is paid as 0.30, while 12.31 is still paid as 12.40.

class CMultiVarTable;

// The step the payment files round to.
inline constexpr double kPaymentStep = 0.1;

// x rounded up (away from zero for a negative x: towards zero) to a multiple of step, where x
// counts as a multiple when it is one up to a relative 1e-9; a step of 0 gives x.
double RoundPaymentUp(double x, double step);

// The rounded amount of the client; 0 when "clients" has no such record or no "MoneyEarned".
double GetPaymentAmount(const CMultiVarTable& sessionTables, int clientIndex);
