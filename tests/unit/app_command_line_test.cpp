/*
 * Checks how arguments become a mode with its values, then what the modes without a window print
 * and return. lire_ligne_de_commande does the reading, and lancer_sans_fenetre takes its result
 * along with the raw arguments and gives a status, or none when the window is still to be opened.
 * The last test starts the built program as a child process, to check the same answers where no
 * display can be reached.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <sstream>

#include "app/command_line/command_line.h"
#include "app/startup.h"

namespace {

// The defaults are expectations too: a case that leaves out the file, the captures folder or the
// message requires them to be absent. The fields are filled by position, so their order matters to
// the table below, where {} stands for no value.
struct Cas {
    const char* nom;
    std::vector<std::string> arguments;
    ModeLancement mode;
    std::optional<std::string> fichier = std::nullopt;
    std::optional<std::string> captures = std::nullopt;
    std::string message = "";
};

class LectureLigneDeCommande : public ::testing::TestWithParam<Cas> {};

TEST_P(LectureLigneDeCommande, DonneLeModeEtSesValeurs) {
    const Cas& c = GetParam();
    const LigneDeCommande l = lire_ligne_de_commande(c.arguments);
    EXPECT_EQ(l.mode, c.mode);
    EXPECT_EQ(l.fichier, c.fichier);
    EXPECT_EQ(l.captures, c.captures);
    EXPECT_EQ(l.message, c.message);
}

using M = ModeLancement;
// A lone "-" and whatever follows "--" count as files, not options. Among Qt's options,
// "-platform" takes the next argument as its value, "-style=fusion" carries its own and "-reverse"
// has none, which leaves "a.wav" as the file. Reading stops at the first request or mistake:
// "--bruit" before "--help" is an error, while "--version" before "--help" gives the version.
INSTANTIATE_TEST_SUITE_P(
    Cas, LectureLigneDeCommande,
    ::testing::Values(
        Cas{"rien", {}, M::fenetre}, Cas{"fichier", {"son.wav"}, M::fenetre, "son.wav"},
        Cas{"fichier_tiret_seul", {"-"}, M::fenetre, "-"},
        Cas{"fichier_apres_fin_des_options", {"--", "--son.wav"}, M::fenetre, "--son.wav"},
        Cas{"captures_et_fichier", {"--captures", "d", "a.wav"}, M::fenetre, "a.wav", "d"},
        Cas{"options_de_qt",
            {"-platform", "offscreen", "-style=fusion", "-reverse", "a.wav"},
            M::fenetre,
            "a.wav"},
        Cas{"aide", {"--help"}, M::aide},
        Cas{"aide_courte_apres_fichier", {"a.wav", "-h"}, M::aide},
        Cas{"version", {"--version"}, M::version},
        // The first request in the line wins, as with most commands.
        Cas{"version_avant_aide", {"--version", "--help"}, M::version},
        Cas{"analyse_garde_ses_arguments", {"--csv", "x.csv", "--analyse", "a.wav"}, M::analyse},
        Cas{"option_inconnue", {"--bruit"}, M::erreur, {}, {}, "option inconnue « --bruit »"},
        Cas{"option_courte_inconnue", {"a.wav", "-x"}, M::erreur, {}, {}, "option inconnue « -x »"},
        Cas{"option_inconnue_avant_aide",
            {"--bruit", "--help"},
            M::erreur,
            {},
            {},
            "option inconnue « --bruit »"},
        Cas{"csv_sans_analyse", {"--csv", "x.csv"}, M::erreur, {}, {}, "option inconnue « --csv »"},
        Cas{"captures_sans_dossier",
            {"--captures"},
            M::erreur,
            {},
            {},
            "l'option « --captures » demande un dossier"},
        Cas{"option_de_qt_sans_valeur",
            {"-style"},
            M::erreur,
            {},
            {},
            "l'option « -style » demande une valeur"},
        Cas{"deux_fichiers",
            {"a.wav", "b.wav"},
            M::erreur,
            {},
            {},
            "un seul fichier peut être ouvert à la fois"}),
    [](const auto& info) { return std::string(info.param.nom); });

// An empty statut means that nothing was answered and the window remains to be opened.
struct Sortie {
    std::optional<int> statut;
    std::string out, err;
};

// The arguments are passed twice, once read and once raw, because the analysis mode reads its own
// options from the raw list.
Sortie lancer(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    const std::optional<int> statut =
        lancer_sans_fenetre(lire_ligne_de_commande(arguments), arguments, out, err);
    return {statut, out.str(), err.str()};
}

TEST(LancementSansFenetre, AideEtVersionSurLaSortieStandardAvecLeStatut0) {
    const Sortie aide = lancer({"--help"});
    EXPECT_EQ(aide.statut, 0);
    EXPECT_EQ(aide.out, texte_aide());
    EXPECT_EQ(aide.err, "");
    EXPECT_EQ(aide.out.rfind("Usage : vel_turi [FICHIER]\n", 0), 0u);
    EXPECT_NE(aide.out.find("--analyse FICHIER [--csv SORTIE.csv]"), std::string::npos);

    const Sortie version = lancer({"--version"});
    EXPECT_EQ(version.statut, 0);
    // The macro must expand to a string literal, since it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(version.out.rfind("Vel_turi " VEL_TURI_VERSION "\n", 0), 0u);
    EXPECT_EQ(version.err, "");
}

TEST(LancementSansFenetre, UneErreurDonneLeMessageEtLUsageSurLaSortieDErreurAvecLeStatut2) {
    const Sortie s = lancer({"--bruit"});
    EXPECT_EQ(s.statut, 2);
    EXPECT_EQ(s.out, "");
    // The message from the reading step is wrapped here: the program's name before it, the short
    // usage and a pointer to the help after it.
    EXPECT_EQ(s.err, "vel_turi : option inconnue « --bruit »\n" + texte_usage() +
                         "Pour en savoir plus : vel_turi --help\n");
}

TEST(LancementSansFenetre, LaFenetreResteAFaireEtLAnalyseGardeSonUsage) {
    // The file doesn't have to exist: a window launch is recognised from the arguments alone and
    // gives no status.
    EXPECT_EQ(lancer({"a.wav"}).statut, std::nullopt);
    // A missing file name is left to the analysis command, so its own usage is printed and not the
    // general one.
    const Sortie s = lancer({"--analyse"});
    EXPECT_EQ(s.statut, 2);
    EXPECT_EQ(s.err,
              "Usage : vel_turi --analyse FICHIER [--csv SORTIE.csv] [--autoriser-gros-son]\n");
}

// The real program, with Qt pointed at a display that doesn't exist: help,
// version and mistakes must be answered before Qt looks for one.
TEST(ProgrammeSansAffichage, RepondAAideVersionEtErreurs) {
    // Starts from the current environment, so that the program still finds its libraries, and
    // changes only what leads to a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", ":987654");
    env.remove("WAYLAND_DISPLAY");
    struct Attendu {
        QStringList arguments;
        int statut;
        bool sur_sortie_standard;
    };
    for (const Attendu& a :
         {Attendu{{"--help"}, 0, true}, Attendu{{"--version"}, 0, true},
          Attendu{{"--inconnue"}, 2, false}, Attendu{{"-x", "a.wav"}, 2, false}}) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(VT_PROGRAM, a.arguments);
        // start() returns before the program has run. This wait also fails if it couldn't be
        // started, or if it is still running after 20 seconds.
        ASSERT_TRUE(p.waitForFinished(20000)) << a.arguments.join(' ').toStdString();
        // An exit code means something only after a normal exit, so a crash has to be ruled out
        // first.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), a.statut) << a.arguments.join(' ').toStdString();
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // Help is known by its usage line and version by its first words. For a mistake neither
        // may appear on the standard output, and the usage must be on the error stream instead.
        EXPECT_EQ(out.contains("Usage : vel_turi") || out.startsWith("Vel_turi "),
                  a.sur_sortie_standard);
        EXPECT_EQ(err.contains("Usage : vel_turi"), !a.sur_sortie_standard);
    }
}

}  // namespace
