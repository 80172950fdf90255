// The calculator's entry: start the application, make the window, run until it closes.
#include <exception>
#include <stdexcept>

#include "Dialogs.h"
#include "Form1.h"
#include "LargePages.h"
#include "LongInt.h"

int main() {
    UseOneAllocatorArena();
    int status = 0;
    try {
        Application->Initialize();
        SetNegativeNotifier([](const std::string& message) { ShowMessage(message); });
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const std::exception& error) {
        Application->ShowException(error);
        status = 1;
    } catch (...) {
        Application->ShowException(std::runtime_error(""));
        status = 1;
    }
    return status;
}
