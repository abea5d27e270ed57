// control_bar_layout - the bar's items placed one after another by their widths

#include "ui/control_bar_layout.h"

std::int64_t ControlBarRow::place(std::int64_t width)
{
    const std::int64_t left = next_;
    next_ = left + width + controlBarGap;
    return left;
}
