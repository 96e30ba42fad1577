/*
 * Checks that the class registry, filled by RegisterTreatmentClasses, can build the treatment's
 * parameters, elements and multimedia content from their class names. The test empties the shared
 * registry, registers, compares the number of classes with its own lists, and creates one object
 * for each listed name. It then checks that three names are refused, and empties the registry
 * again.
 */
#include "core/objects/VersionArchive.h"
#include "platform/ClassRegistry.h"
#include "platform/Exceptions.h"
#include "treatment/storage/TreatmentClasses.h"
#include "treatment/elements/Window.h"

#include <gtest/gtest.h>

#include <memory>

TEST(TreatmentClasses, EveryElementClassIsCreatedByItsName)
{
    // The registry outlives a single test, so classes left in it by earlier ones would spoil the
    // size check below. The reset has to come before the registration.
    ClassRegistry().Reset();
    RegisterTreatmentClasses();
    // The size check ties these lists to the registration: 49 elements, 7 parameter classes and
    // the multimedia content make 57. A class registered without an entry here fails the count
    // even if it can be created, so a new class needs its name added.
    const char* const names[] = {"EEXStage",
                                 "EEXScreen",
                                 "EEXProgram",
                                 "EEXExternalProgram",
                                 "EEXTableDumper",
                                 "EEXTableLoader",
                                 "EEXDatabaseInfo",
                                 "EEXWindow",
                                 "EEXHeaderWindow",
                                 "EEXHelpWindow",
                                 "EEXMessageWindow",
                                 "EEXContainerWindow",
                                 "EEXButtonWindow",
                                 "EEXInfoItemGroupWindow",
                                 "EEXHistoryWindow",
                                 "EEXItemButtonWindow",
                                 "EEXDialogWindow",
                                 "EEXGridWindow",
                                 "EEXInfoItem",
                                 "EEXContractButton",
                                 "EEXChecker",
                                 "EEXContractWorkWindow",
                                 "EEXMakeContractWindow",
                                 "EEXShowContractWindow",
                                 "EEXChatterbox",
                                 "EEXMultimediaWindow",
                                 "EEXSlideShowWindow",
                                 "EEXSlideSequence",
                                 "EEXSlide",
                                 "EEXOnOffTrigger",
                                 "EEXConnector",
                                 "EEXConnectorIn",
                                 "EEXConnectorOut",
                                 "EEXPlotWindow",
                                 "EEXPlotItem",
                                 "EEXPlotAxis",
                                 "EEXPlotGraph",
                                 "EEXPlotInput",
                                 "EEXPlotLine",
                                 "EEXPlotPie",
                                 "EEXPlotPoint",
                                 "EEXPlotRect",
                                 "EEXPlotText",
                                 "EEXQuesterScreen",
                                 "EEXQuesterQuestionnaire",
                                 "EEXQuesterAdress",
                                 "EEXQuesterItem",
                                 "EEXQuesterRuler",
                                 "EEXQuesterButton"};
    // The treatment and its parameters, which are no elements.
    const char* const parameterNames[] = {"CGameParam",   "CGenParam",    "CParam",
                                          "CParamTable",  "CPeriodParam", "CRole",
                                          "CSubjectParam"};
    // The multimedia box's content description is read by name too; it is no element.
    EXPECT_EQ(ClassRegistry().Size(), std::size(names) + std::size(parameterNames) + 1);
    // These classes are checked for creation and name alone. The cast to EEXStageTreeItem is left
    // to the element loop.
    for (const char* name : parameterNames) {
        std::unique_ptr<EEXObject> object(CreateOrRegisterClass(name, nullptr));
        // ASSERT stops the test here, because the next line dereferences the object.
        ASSERT_NE(object, nullptr) << name;
        EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, name);
    }
    for (const char* name : names) {
        std::unique_ptr<EEXObject> object(CreateOrRegisterClass(name, nullptr));
        ASSERT_NE(object, nullptr) << name;
        // Comparing the name of the created object catches an entry that is registered under one
        // name but builds another class.
        EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, name);
        // The cast gives null when the object does not derive from EEXStageTreeItem.
        EXPECT_NE(dynamic_cast<EEXStageTreeItem*>(object.get()), nullptr) << name;
    }
    // This is the one class that the size check adds as + 1.
    std::unique_ptr<EEXObject> content(CreateOrRegisterClass("EEXMultimediaContent", nullptr));
    ASSERT_NE(content, nullptr);
    EXPECT_STREQ(content->GetRuntimeClass()->m_lpszClassName, "EEXMultimediaContent");
    // The bases and the child list are written in place, never read by name.
    for (const char* name : {"EEXStageTreeItem", "EEXAnyProgram", "EEXStageTreeItemArray"})
        EXPECT_THROW(CreateOrRegisterClass(name, nullptr), CInvalidArgException) << name;
    // Leaves no treatment classes behind for tests that run later in the same process.
    ClassRegistry().Reset();
}
