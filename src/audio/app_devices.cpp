// Sound device services of the main window.
#include "app/app.h"
#include "widgets/message_box.h"

void App::determiner_frequence_maxi() {
    supported_samplerates = {44100};
    str_supported_samplerates = {"44100"};
    frequence_acquisition = 44100;
}

void App::tester_micro() { probleme_avec_micro = true; }

void App::changer_volume_micro(int) { tester_micro(); }

void App::message_pb_micro() { afficher_message(this, boites::probleme_micro()); }
