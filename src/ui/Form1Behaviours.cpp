// Behaviours of the setting rows: colour picks, the number samples and paging.
#include "Form1.h"

namespace vardolin::ui {

void Form1::OnColourPicked(int) {}

void Form1::OnShortNumberPicked(int) {}

void Form1::OnBackNumberPicked(int) {}

void Form1::OnFrontNumberPicked(int) {}

void Form1::OnPagingScrollBarChanged(int) {}

}  // namespace vardolin::ui
