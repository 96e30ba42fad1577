/*
 * Sets up and copies multimedia boxes. Both the copy constructor and Clone end in CopyFrom, so a
 * new field has to be added there as well as in InitDefaults.
 */
#include "treatment/elements/Multimedia.h"

VX_IMPLEMENT_CLASS(EEXMultimediaContent, EEXObject)
VX_IMPLEMENT_CLASS(EEXMultimediaWindow, EEXWindow)

EEXMultimediaWindow::EEXMultimediaWindow(const EEXMultimediaWindow& other) : EEXWindow()
{
    CopyFrom(other, false);
}

EEXMultimediaWindow::~EEXMultimediaWindow() = default;

void EEXMultimediaWindow::InitDefaults()
{
    EEXWindow::InitDefaults();
    URL.clear();
    startafter.clear();
    volumestr.clear();
    m_content.reset();
    dorepeat = 0;
    maintainaspectratio = 0;
    enlargetofit = 0;
    shrinktofit = 0;
    allowusercontrol = 0;
    rewind = 0;
}

void EEXMultimediaWindow::CopyFrom(const EEXMultimediaWindow& source, bool withoutChildren)
{
    if (&source == this)
        return;
    EEXWindow::CopyFrom(source, withoutChildren);
    URL = source.URL;
    // The target needs its own clone because the pointer is the sole owner; the old description is
    // freed by the assignment. It does not count as a child, so it is cloned even when
    // withoutChildren is set.
    m_content = CloneAs(source.m_content.get());
    startafter = source.startafter;
    volumestr = source.volumestr;
    dorepeat = source.dorepeat;
    maintainaspectratio = source.maintainaspectratio;
    enlargetofit = source.enlargetofit;
    shrinktofit = source.shrinktofit;
    allowusercontrol = source.allowusercontrol;
    rewind = source.rewind;
}
