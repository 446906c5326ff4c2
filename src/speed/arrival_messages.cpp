/*
 * Turns a detection report into one fixed French sentence, or null when there is nothing to say;
 * the status picks it, refined by one flag for `found` and another for `second_cut`.
 */
#include "speed/arrival_messages.h"

namespace {
constexpr const char* kSecondClap =
    "Un second claquement a été entendu : la sélection proposée porte sur le premier.";
}  // namespace

const char* arrival_message(const ArrivalReport& report) {
    switch (report.status) {
        case ArrivalStatus::found:
            // A second clap is mentioned only here: under the other statuses their own message
            // takes its place.
            return report.second_clap ? kSecondClap : nullptr;
        case ArrivalStatus::no_clap:
            return "Aucun claquement n'a été détecté.";
        case ArrivalStatus::channels_disagree:
            return "Les deux micros n'ont pas entendu le même claquement : aucune sélection "
                   "n'est proposée. Recommencez en frappant une seule fois dans les mains.";
        case ArrivalStatus::one_arrival:
            return "Le claquement n'a été détecté que par un seul micro. Vérifiez que les deux "
                   "micros sont bien branchés, puis recommencez.";
        case ArrivalStatus::simultaneous:
            return "Le claquement est arrivé en même temps sur les deux micros (Δt = 0 s) : "
                   "vérifiez qu'ils sont branchés sur deux voies différentes.";
        case ArrivalStatus::first_cut:
            return "Le claquement arrive sur le premier micro dès le début de l'enregistrement : "
                   "la sélection proposée peut être fausse. Recommencez en attendant « CLAP ! ».";
        case ArrivalStatus::second_cut:
            // With `has_arrivals`, a pair was measured but its later onset has under 5 ms after it
            // (240 frames at 48 kHz); without it, no pair matched and there is no span.
            return report.has_arrivals
                       ? "Le claquement arrive sur le second micro à la fin de l'enregistrement : "
                         "la sélection proposée peut être fausse. Recommencez."
                       : "Le claquement arrive sur le second micro après la fin de "
                         "l'enregistrement. Recommencez plus tôt après « CLAP ! ».";
    }
    // Reached only by a value outside the enum, as each enumerator returns above.
    return nullptr;
}
