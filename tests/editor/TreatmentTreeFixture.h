#pragma once
// A small treatment for the tree tests: a background with a program, two stages; the first
// with a program, a standard box with two items and a button, a contract list box with an item
// and a standard box behind it whose first child is an on-off trigger.

inline const char* const kTreeFixture = R"(treatment "Tree"{
	background{
		numsubjects = 2;
		numgroups = 1;
		numpracticeperiods = 0;
		numactualperiods = 1;
		program{
			table = globals;
			do{
				Rate = 2;
			}
		}
		program{
			table = contracts;
			do{
				Price = 0;
			}
		}
	}
	stage "First"{
		program{
			table = subjects;
			do{
				Profit = 0;
				Sum = 0;
			}
		}
		screen action{
			standardbox "Input"{
				item{
					label = "Profit";
					variable = Profit;
					format = "1";
					input = FALSE;
				}
				item{
					label = "Offer";
					variable = Offer;
					format = "1";
					input = TRUE;
					min = 0;
					max = 10;
				}
				button "OK"{
				}
			}
			selectcontractbox "Offers"{
				item{
					label = "Price";
					variable = Price;
					format = "1";
				}
			}
			standardbox "After"{
				onofftrigger "Show"{
					what = ON;
				}
				item{
					label = "Total profit";
					variable = Sum;
					format = "1";
				}
			}
		}
		screen wait{
		}
	}
	stage "Second"{
		screen action{
			standardbox "Result"{
				item{
					label = "Your profit";
					variable = Profit;
					format = "1";
				}
			}
		}
		screen wait{
		}
	}
}
)";
