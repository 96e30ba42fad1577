/*
 * Checks that registration makes exactly the listed element classes creatable from their names,
 * while base classes and the child list are refused.
 */
#include "core/VersionArchive.h"
#include "platform/ClassRegistry.h"
#include "platform/Exceptions.h"
#include "treatment/TreatmentClasses.h"
#include "treatment/Window.h"

#include <gtest/gtest.h>

#include <memory>

TEST(TreatmentClasses, EveryElementClassIsCreatedByItsName)
{
    // The registry is shared by the whole process, so it is emptied first; entries left from
    // elsewhere would upset the size check.
    ClassRegistry().Reset();
    RegisterTreatmentClasses();
    const char* const names[] = {
        "EEXStage",           "EEXScreen",          "EEXProgram",
        "EEXExternalProgram", "EEXTableDumper",     "EEXTableLoader",
        "EEXDatabaseInfo",    "EEXWindow",          "EEXHeaderWindow",
        "EEXHelpWindow",      "EEXMessageWindow",   "EEXContainerWindow",
        "EEXButtonWindow",    "EEXInfoItemGroupWindow", "EEXHistoryWindow",
        "EEXItemButtonWindow", "EEXDialogWindow",   "EEXGridWindow",
        "EEXInfoItem",        "EEXContractButton",  "EEXChecker"};
    // Catches the opposite mistake to the loop below: a class that is registered but absent from
    // the list.
    EXPECT_EQ(ClassRegistry().Size(), std::size(names));
    for (const char* name : names) {
        std::unique_ptr<EEXObject> object(CreateOrRegisterClass(name, nullptr));
        // Has to be an ASSERT, since the next line dereferences the pointer.
        ASSERT_NE(object, nullptr) << name;
        EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, name);
        EXPECT_NE(dynamic_cast<EEXStageTreeItem*>(object.get()), nullptr) << name;
    }
    // The bases and the child list are written in place, never read by name.
    for (const char* name : {"EEXStageTreeItem", "EEXAnyProgram", "EEXStageTreeItemArray"})
        EXPECT_THROW(CreateOrRegisterClass(name, nullptr), CInvalidArgException) << name;
    // Leaves no registrations behind for tests that run later.
    ClassRegistry().Reset();
}
