<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>TCaptionSample</name>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="316"/>
        <source>(no caption)</source>
        <translation>(keine Bildunterschrift)</translation>
    </message>
</context>
<context>
    <name>TEffectGrid</name>
    <message>
        <location filename="../src/maker/EffectGrid.cpp" line="185"/>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <location filename="../src/maker/EffectGrid.cpp" line="186"/>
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
        <location filename="../src/maker/MakerWindow.cpp" line="97"/>
        <source>Pictures</source>
        <translation>Bilder</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="98"/>
        <source>Transitions</source>
        <translation>Übergänge</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="99"/>
        <source>Show</source>
        <translation>Vorführung</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="100"/>
        <source>Caption</source>
        <translation>Bildunterschrift</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="101"/>
        <source>Music</source>
        <translation>Musik</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="102"/>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="103"/>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="107"/>
        <source>Full screen</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="109"/>
        <source>Install as screen saver</source>
        <translation>Als Bildschirmschoner einrichten</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="111"/>
        <source>Use as my screen saver</source>
        <translation>Als meinen Bildschirmschoner verwenden</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="113"/>
        <source>Starts the show whenever the session is idle for the delay, on any desktop (imagesaver-idle).</source>
        <translation>Startet die Vorführung, sobald die Sitzung so lange untätig ist, auf jeder Arbeitsfläche (imagesaver-idle).</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="119"/>
        <source>after </source>
        <translation>nach </translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="120"/>
        <source> min idle</source>
        <translation> Min. Untätigkeit</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="121"/>
        <source>Idle time before the show, in minutes</source>
        <translation>Untätigkeit vor der Vorführung, in Minuten</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="126"/>
        <source>Copy pictures and music into the saver folder</source>
        <translation>Bilder und Musik in den Ordner des Bildschirmschoners kopieren</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="130"/>
        <source>Portable: copy the program into a new saver folder</source>
        <translation>Tragbar: das Programm in einen neuen Bildschirmschoner-Ordner kopieren</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="132"/>
        <source>For a machine without imagesaver. Otherwise the saver links to the installed program, and upgrades reach it.</source>
        <translation>Für einen Rechner ohne imagesaver. Sonst verweist der Bildschirmschoner auf das installierte Programm, und Aktualisierungen erreichen ihn.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="139"/>
        <source>Messages</source>
        <translation>Meldungen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="143"/>
        <source>&amp;Messages</source>
        <translation>&amp;Meldungen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="146"/>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="186"/>
        <source>Saving: %v of %m files</source>
        <translation>Speichern: %v von %m Dateien</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="187"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="189"/>
        <source>Stop saving and leave the saver folder as it was</source>
        <translation>Speichern abbrechen und den Ordner des Bildschirmschoners lassen, wie er war</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="216"/>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="217"/>
        <source>&amp;New</source>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="218"/>
        <source>&amp;Open saver...</source>
        <translation>Bildschirmschoner ö&amp;ffnen …</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="220"/>
        <source>Open saver &amp;folder...</source>
        <translation>Bildschirmschoner-&amp;Ordner öffnen …</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="222"/>
        <source>Recent savers</source>
        <translation>Zuletzt geöffnet</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="225"/>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="226"/>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter …</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="230"/>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="232"/>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="233"/>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="236"/>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="243"/>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="245"/>
        <source>&amp;Help for this page</source>
        <translation>&amp;Hilfe zu dieser Seite</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="248"/>
        <source>&amp;About imagesaver-maker</source>
        <translation>Ü&amp;ber imagesaver-maker</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="249"/>
        <source>About imagesaver-maker</source>
        <translation>Über imagesaver-maker</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="250"/>
        <source>imagesaver-maker %1: makes and edits imagesaver screen savers.</source>
        <translation>imagesaver-maker %1: erstellt und bearbeitet imagesaver-Bildschirmschoner.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="263"/>
        <source>New saver</source>
        <translation>Neuer Bildschirmschoner</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="264"/>
        <source>Reading...</source>
        <translation>Wird gelesen …</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="265"/>
        <source>Saving %1...</source>
        <translation>%1 wird gespeichert …</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="266"/>
        <source> (read-only)</source>
        <translation> (schreibgeschützt)</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="284"/>
        <source>Open a saver</source>
        <translation>Bildschirmschoner öffnen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="285"/>
        <location filename="../src/maker/MakerWindow.cpp" line="405"/>
        <source>Saver settings (*.002)</source>
        <translation>Bildschirmschoner-Einstellungen (*.002)</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="291"/>
        <source>Open a saver folder</source>
        <translation>Bildschirmschoner-Ordner öffnen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="303"/>
        <location filename="../src/maker/MakerWindow.cpp" line="321"/>
        <source>Open saver</source>
        <translation>Bildschirmschoner öffnen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="303"/>
        <source>%1 holds several savers. Open which?</source>
        <translation>%1 enthält mehrere Bildschirmschoner. Welcher soll geöffnet werden?</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="328"/>
        <source>Opened %1</source>
        <translation>%1 geöffnet</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="329"/>
        <source>Opened %1: %2</source>
        <translation>%1 geöffnet: %2</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="344"/>
        <location filename="../src/maker/MakerWindow.cpp" line="390"/>
        <source>Save saver</source>
        <translation>Bildschirmschoner speichern</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="345"/>
        <source>%1 holds no settings. Replace it with this saver&apos;s settings?</source>
        <translation>%1 enthält keine Einstellungen. Durch die Einstellungen dieses Bildschirmschoners ersetzen?</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="394"/>
        <source>Saved %1</source>
        <translation>%1 gespeichert</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="404"/>
        <source>Save saver as</source>
        <translation>Bildschirmschoner speichern unter</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="419"/>
        <source>Unsaved changes</source>
        <translation>Ungespeicherte Änderungen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="419"/>
        <source>The saver has changes that are not saved. Save them?</source>
        <translation>Der Bildschirmschoner hat ungespeicherte Änderungen. Speichern?</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="446"/>
        <source>Cannot start %1</source>
        <translation>%1 kann nicht gestartet werden</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="451"/>
        <source>Installing %1 as a screen saver...</source>
        <translation>%1 wird als Bildschirmschoner eingerichtet …</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="453"/>
        <source>Installed: choose it in xscreensaver-settings.</source>
        <translation>Eingerichtet: in xscreensaver-settings auswählen.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="460"/>
        <source>Making %1 the screen saver after %2 idle...</source>
        <translation>%1 wird Bildschirmschoner nach %2 Untätigkeit …</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="462"/>
        <source>Done: it starts whenever the session is idle for %1.</source>
        <translation>Fertig: er startet, sobald die Sitzung %1 untätig ist.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="494"/>
        <source>(none)</source>
        <translation>(keine)</translation>
    </message>
</context>
<context>
    <name>TMediaListModel</name>
    <message numerus="yes">
        <location filename="../src/maker/MediaListModel.cpp" line="132"/>
        <source>%1 (%n pictures)</source>
        <translation>
            <numerusform>%1 (%n Bild)</numerusform>
            <numerusform>%1 (%n Bilder)</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../src/maker/MediaListModel.cpp" line="137"/>
        <source>%1 (not found)</source>
        <translation>%1 (nicht gefunden)</translation>
    </message>
    <message>
        <location filename="../src/maker/MediaListModel.cpp" line="237"/>
        <source>Not added: %1: %2</source>
        <translation>Nicht hinzugefügt: %1: %2</translation>
    </message>
    <message>
        <location filename="../src/maker/MediaListModel.cpp" line="245"/>
        <source>ExtraFormats is on now: the saver shows PNG, WebP, TIFF, HEIC and AVIF pictures.</source>
        <translation>ExtraFormats ist jetzt an: der Bildschirmschoner zeigt PNG-, WebP-, TIFF-, HEIC- und AVIF-Bilder.</translation>
    </message>
</context>
<context>
    <name>TMusicPage</name>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="201"/>
        <source>Music</source>
        <translation>Musik</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="206"/>
        <source>Add music...</source>
        <translation>Musik hinzufügen …</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="207"/>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="208"/>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="209"/>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="212"/>
        <source>Add music</source>
        <translation>Musik hinzufügen</translation>
    </message>
</context>
<context>
    <name>TPicturesPage</name>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="107"/>
        <source>Pictures</source>
        <translation>Bilder</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="120"/>
        <source>Add pictures...</source>
        <translation>Bilder hinzufügen …</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="121"/>
        <source>Add folder...</source>
        <translation>Ordner hinzufügen …</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="122"/>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="143"/>
        <source>No pictures yet.
Add them with &quot;Add pictures...&quot; or &quot;Add folder...&quot;, or drop files and folders here.</source>
        <translation>Noch keine Bilder.
Mit „Bilder hinzufügen …“ oder „Ordner hinzufügen …“ hinzufügen, oder Dateien und Ordner hierher ziehen.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="170"/>
        <source>Add pictures</source>
        <translation>Bilder hinzufügen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="176"/>
        <source>Add a folder of pictures</source>
        <translation>Einen Bilderordner hinzufügen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="181"/>
        <source>Include subfolders</source>
        <translation>Unterordner einbeziehen</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="183"/>
        <source>Show the pictures of its subfolders too, folder by folder in name order (for every folder of this saver)</source>
        <translation>Auch die Bilder seiner Unterordner zeigen, Ordner für Ordner nach Namen (für jeden Ordner dieses Bildschirmschoners)</translation>
    </message>
</context>
<context>
    <name>TTransitionsPage</name>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="250"/>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="251"/>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="256"/>
        <source>No effect is chosen: the pictures then change without a transition.</source>
        <translation>Kein Effekt gewählt: die Bilder wechseln dann ohne Übergang.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="270"/>
        <source>Effects</source>
        <translation>Effekte</translation>
    </message>
</context>
</TS>
