/*
 * Both orientation getters raise E_FAIL unless a derived design overrides them.
 */
#include "templates/design.h"

#include "platform/com/comerror.h"

ComPtr<IImageItems> CDesign::GetHorizontalImage(bool)
{
    _com_issue_error(E_FAIL);
}

ComPtr<IImageItems> CDesign::GetVerticalImage(bool)
{
    _com_issue_error(E_FAIL);
}
