// The scripted subject (LauncherSubject.h) plays a treatment it knows nothing of, over loopback:
// whatever its stages are called, it enters a number in every number field of the screen (also
// in a box inside a container), on the field's step and within its plain-number limits, leaves
// the other inputs empty, presses the first button, and its log names the stage it answers.

#include "LauncherSubject.h"
#include "LoopbackAppTest.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/files/ImportFile.h"
#include "protocol/StageMessages.h"
#include "session/game/Game.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// Two stages with names no script knows; the first has a number field with an expression as
// its maximum, one on a step of 4 with plain limits, a radio field and a text field, the
// second a number field in a box inside a container and two buttons; the third (not answered
// here) keeps the treatment running.
constexpr const char* kTreatment = R"(treatment "Unknown"{
	background{
		numsubjects = 1;
		numgroups = 1;
		numpracticeperiods = 0;
		numactualperiods = 1;
		program{
			table = subjects;
			do{
				Endowment = 20;
				Amount = -1;
				Stepped = -1;
				Choice = -1;
				Remark = "";
				Later = -1;
				Pressed = 0;
			}
		}
	}
	stage "Beitrag"{
		startwaitforall = TRUE;
		timeouttype = ifnoinput;
		timeout = 60;
		screen action{
			standardbox "Eingabe"{
				item{
					label = "Betrag";
					variable = Amount;
					format = "1";
					input = TRUE;
					min = 0;
					max = Endowment;
				}
				item{
					label = "Schritte";
					variable = Stepped;
					format = "4";
					input = TRUE;
					min = 0;
					max = 100;
				}
				item{
					label = "Wahl";
					variable = Choice;
					format = "!radio: 1 = \"A\"; 2 = \"B\";";
					input = TRUE;
					emptyallowed = TRUE;
				}
				item{
					label = "Bemerkung";
					variable = Remark;
					format = "!string";
					input = TRUE;
					emptyallowed = TRUE;
				}
				button "Weiter"{
				}
			}
		}
	}
	stage "Zweite Runde"{
		startwaitforall = TRUE;
		timeouttype = ifnoinput;
		timeout = 60;
		screen action{
			containerbox "Rahmen"{
				standardbox "Innen"{
					item{
						label = "Nochmals";
						variable = Later;
						format = "1";
						input = TRUE;
						min = 0;
						max = 3;
					}
					button "Erster"{
						program{
							table = subjects;
							do{
								Pressed = 1;
							}
						}
					}
					button "Zweiter"{
						program{
							table = subjects;
							do{
								Pressed = 2;
							}
						}
					}
				}
			}
		}
	}
	stage "Ende"{
		startwaitforall = TRUE;
		timeouttype = ifnoinput;
		timeout = 60;
		screen action{
			standardbox "Danke"{
				button "Fertig"{
				}
			}
		}
	}
}
)";

class LauncherSubjectTest : public CLoopbackAppTest {
protected:
    LauncherSubjectTest() { m_runStartUp = true; }
    void SetUp() override
    {
        // The client reads what the server sends through the same registry.
        RegisterCoreClasses();
        CLoopbackAppTest::SetUp();
    }
};

TEST_F(LauncherSubjectTest, EntersANumberInEveryNumberFieldWhateverTheStageIsCalled)
{
    CLongArray list;
    ConnectPlayers(1, list);
    Matcher().MarkSelected(list);
    m_dir.Write("unknown.txt", kTreatment);
    EEXImportFile file(m_dir.File("unknown.txt"));
    auto game = std::make_unique<CGame>();
    ASSERT_TRUE(game->ImportText(file));
    auto* started =
        dynamic_cast<CGame*>(m_app->GetSession().StartAdoptedHandler(std::move(game), list));
    ASSERT_NE(started, nullptr);

    // Client 2 (pc3) wants 5 x (2 % 4) = 10 everywhere.
    CLauncherSubject subject(2);
    std::vector<std::string> log;
    int unlocks = 0;  // the server took an input
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (unlocks < 2 && std::chrono::steady_clock::now() < deadline) {
        std::unique_ptr<CGameEvent> event = m_clients[0]->Receive(std::chrono::milliseconds(5));
        if (!event)
            continue;
        unlocks += dynamic_cast<const CGEMS_PGX_Unlock*>(event.get()) != nullptr;
        if (std::unique_ptr<CGameEvent> answer = subject.OnEvent(*event)) {
            log.push_back(subject.LastAnswer());
            ASSERT_TRUE(m_clients[0]->Send(*answer));
        }
    }
    ASSERT_EQ(unlocks, 2) << (log.empty() ? "" : log.back());
    EXPECT_EQ(subject.Inputs(), 2);
    EXPECT_EQ(log,
              (std::vector<std::string>{"stage \"Beitrag\", period 1: Amount = 10, Stepped = 12",
                                        "stage \"Zweite Runde\", period 1: Later = 3"}));

    CVarTable* subjects = started->GetDatabase().FindTable("subjects");
    ASSERT_NE(subjects, nullptr);
    const auto value = [&](const char* variable) {
        const int column = subjects->FindColumn(variable);
        EXPECT_GE(column, 0) << variable;
        return column < 0 ? std::string() : subjects->GetValueCell(column, 0)->GetFileText();
    };
    // The numbers as wanted, on the step (10 -> 12) and within the plain limit (10 -> 3); the
    // radio and text fields left empty; the first button pressed.
    EXPECT_EQ(value("Amount"), "10");
    EXPECT_EQ(value("Stepped"), "12");
    EXPECT_EQ(value("Later"), "3");
    EXPECT_EQ(value("Choice"), "-1");
    EXPECT_EQ(value("Remark"), "\"\"");
    EXPECT_EQ(value("Pressed"), "1");
}

}  // namespace
