<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>TCaptionSample</name>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="260"/>
        <source>(no caption)</source>
        <translation>(keine Bildunterschrift)</translation>
    </message>
</context>
<context>
    <name>TEffectGrid</name>
    <message>
        <location filename="../src/maker/EffectGrid.cpp" line="143"/>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <location filename="../src/maker/EffectGrid.cpp" line="144"/>
        <source>None</source>
        <translation>Keine</translation>
    </message>
</context>
<context>
    <name>THelpWindow</name>
    <message>
        <location filename="../src/maker/MakerHelp.cpp" line="28"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerHelp.cpp" line="38"/>
        <source>Help: %1</source>
        <translation>Hilfe: %1</translation>
    </message>
</context>
<context>
    <name>TMakerWindow</name>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="71"/>
        <source>Pictures</source>
        <translation>Bilder</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="72"/>
        <source>Transitions</source>
        <translation>Übergänge</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="73"/>
        <source>Show</source>
        <translation>Vorführung</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="74"/>
        <source>Caption</source>
        <translation>Bildunterschrift</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="75"/>
        <source>Music</source>
        <translation>Musik</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="76"/>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="77"/>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="81"/>
        <source>Full screen</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="83"/>
        <source>Install as screen saver</source>
        <translation>Als Bildschirmschoner einrichten</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="85"/>
        <source>Copy pictures and music into the saver folder</source>
        <translation>Bilder und Musik in den Ordner des Bildschirmschoners kopieren</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="89"/>
        <source>Portable: copy the program into a new saver folder</source>
        <translation>Tragbar: das Programm in einen neuen Bildschirmschoner-Ordner kopieren</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="91"/>
        <source>For a machine without imagesaver. Otherwise the saver links to the installed program, and upgrades reach it.</source>
        <translation>Für einen Rechner ohne imagesaver. Sonst verweist der Bildschirmschoner auf das installierte Programm, und Aktualisierungen erreichen ihn.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="98"/>
        <source>Messages</source>
        <translation>Meldungen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="138"/>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="139"/>
        <source>&amp;New</source>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="140"/>
        <source>&amp;Open saver...</source>
        <translation>Bildschirmschoner ö&amp;ffnen …</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="142"/>
        <source>Open saver &amp;folder...</source>
        <translation>Bildschirmschoner-&amp;Ordner öffnen …</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="144"/>
        <source>Recent savers</source>
        <translation>Zuletzt geöffnet</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="147"/>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="148"/>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter …</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="152"/>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="154"/>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="155"/>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="158"/>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="165"/>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="167"/>
        <source>&amp;Help for this page</source>
        <translation>&amp;Hilfe zu dieser Seite</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="170"/>
        <source>&amp;About imagesaver-maker</source>
        <translation>Ü&amp;ber imagesaver-maker</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="171"/>
        <source>About imagesaver-maker</source>
        <translation>Über imagesaver-maker</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="172"/>
        <source>imagesaver-maker %1: makes and edits imagesaver screen savers.</source>
        <translation>imagesaver-maker %1: erstellt und bearbeitet imagesaver-Bildschirmschoner.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="185"/>
        <source>New saver</source>
        <translation>Neuer Bildschirmschoner</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="186"/>
        <source>Reading...</source>
        <translation>Wird gelesen …</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="187"/>
        <source> (read-only)</source>
        <translation> (schreibgeschützt)</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="203"/>
        <source>Open a saver</source>
        <translation>Bildschirmschoner öffnen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="204"/>
        <location filename="../src/maker/MakerWindow.cpp" line="288"/>
        <source>Saver settings (*.002)</source>
        <translation>Bildschirmschoner-Einstellungen (*.002)</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="210"/>
        <source>Open a saver folder</source>
        <translation>Bildschirmschoner-Ordner öffnen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="222"/>
        <location filename="../src/maker/MakerWindow.cpp" line="240"/>
        <source>Open saver</source>
        <translation>Bildschirmschoner öffnen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="222"/>
        <source>%1 holds several savers. Open which?</source>
        <translation>%1 enthält mehrere Bildschirmschoner. Welcher soll geöffnet werden?</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="245"/>
        <source>Opened %1</source>
        <translation>%1 geöffnet</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="246"/>
        <source>Opened %1: %2</source>
        <translation>%1 geöffnet: %2</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="261"/>
        <location filename="../src/maker/MakerWindow.cpp" line="273"/>
        <source>Save saver</source>
        <translation>Bildschirmschoner speichern</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="262"/>
        <source>%1 holds no settings. Replace it with this saver&apos;s settings?</source>
        <translation>%1 enthält keine Einstellungen. Durch die Einstellungen dieses Bildschirmschoners ersetzen?</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="277"/>
        <source>Saved %1</source>
        <translation>%1 gespeichert</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="287"/>
        <source>Save saver as</source>
        <translation>Bildschirmschoner speichern unter</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="298"/>
        <source>Unsaved changes</source>
        <translation>Ungespeicherte Änderungen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="298"/>
        <source>The saver has changes that are not saved. Save them?</source>
        <translation>Der Bildschirmschoner hat ungespeicherte Änderungen. Speichern?</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="319"/>
        <source>Cannot start %1</source>
        <translation>%1 kann nicht gestartet werden</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="324"/>
        <source>Installing %1 as a screen saver...</source>
        <translation>%1 wird als Bildschirmschoner eingerichtet …</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="326"/>
        <source>Installed: choose it in xscreensaver-settings.</source>
        <translation>Eingerichtet: in xscreensaver-settings auswählen.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="348"/>
        <source>(none)</source>
        <translation>(keine)</translation>
    </message>
</context>
<context>
    <name>TMediaListModel</name>
    <message numerus="yes">
        <location filename="../src/maker/MediaListModel.cpp" line="130"/>
        <source>%1 (%n pictures)</source>
        <translation>
            <numerusform>%1 (%n Bild)</numerusform>
            <numerusform>%1 (%n Bilder)</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../src/maker/MediaListModel.cpp" line="135"/>
        <source>%1 (not found)</source>
        <translation>%1 (nicht gefunden)</translation>
    </message>
    <message>
        <location filename="../src/maker/MediaListModel.cpp" line="231"/>
        <source>Not added: %1: %2</source>
        <translation>Nicht hinzugefügt: %1: %2</translation>
    </message>
    <message>
        <location filename="../src/maker/MediaListModel.cpp" line="239"/>
        <source>ExtraFormats is on now: the saver shows PNG, WebP and TIFF pictures.</source>
        <translation>ExtraFormats ist jetzt an: der Bildschirmschoner zeigt PNG-, WebP- und TIFF-Bilder.</translation>
    </message>
</context>
<context>
    <name>TMusicPage</name>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="145"/>
        <source>Music</source>
        <translation>Musik</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="150"/>
        <source>Add music...</source>
        <translation>Musik hinzufügen …</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="151"/>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="152"/>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="153"/>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="156"/>
        <source>Add music</source>
        <translation>Musik hinzufügen</translation>
    </message>
</context>
<context>
    <name>TPicturesPage</name>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="80"/>
        <source>Pictures</source>
        <translation>Bilder</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="92"/>
        <source>Add pictures...</source>
        <translation>Bilder hinzufügen …</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="93"/>
        <source>Add folder...</source>
        <translation>Ordner hinzufügen …</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="94"/>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="114"/>
        <source>Add pictures</source>
        <translation>Bilder hinzufügen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="120"/>
        <source>Add a folder of pictures</source>
        <translation>Einen Bilderordner hinzufügen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="125"/>
        <source>Include subfolders</source>
        <translation>Unterordner einbeziehen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="127"/>
        <source>Show the pictures of its subfolders too, folder by folder in name order (for every folder of this saver)</source>
        <translation>Auch die Bilder seiner Unterordner zeigen, Ordner für Ordner nach Namen (für jeden Ordner dieses Bildschirmschoners)</translation>
    </message>
</context>
<context>
    <name>TTransitionsPage</name>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="194"/>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="195"/>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="200"/>
        <source>No effect is chosen: the pictures then change without a transition.</source>
        <translation>Kein Effekt gewählt: die Bilder wechseln dann ohne Übergang.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="215"/>
        <source>Effects</source>
        <translation>Effekte</translation>
    </message>
</context>
</TS>
